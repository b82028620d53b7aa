* For programs run under Wine on a terminal (wine app.exe in xterm, tmux, ssh): Wine's console
* there starts reading the keyboard only once a program reads or peeks at its input, and GTWIN
* only asks how many input events are waiting, so it would never get a key. One look at the
* console's input at start-up wakes it. Harmless on Windows and in a console window, where the
* look finds what is there and takes nothing. Build it in: hbmk2 app.prg wine_console.prg ...

INIT PROCEDURE xbn_WineConsole()
  xbn_PeekConsoleInput()
RETURN

#pragma BEGINDUMP
#include "hbapi.h"
#if defined( HB_OS_WIN )
#include <windows.h>
#endif

HB_FUNC_STATIC( XBN_PEEKCONSOLEINPUT )
{
#if defined( HB_OS_WIN )
   HANDLE input = CreateFileA( "CONIN$", GENERIC_READ | GENERIC_WRITE,
                               FILE_SHARE_READ | FILE_SHARE_WRITE, NULL, OPEN_EXISTING, 0, NULL );
   if( input != INVALID_HANDLE_VALUE )
   {
      INPUT_RECORD record;
      DWORD count = 0;
      PeekConsoleInputA( input, &record, 1, &count );
      CloseHandle( input );
   }
#endif
}
#pragma ENDDUMP
