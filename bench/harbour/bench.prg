// The Harbour rows of make bench: routines called through the binding, each beside the call a
// Harbour programmer would make instead, both timed in every round (their order swapped from
// round to round), as the C++ rows are.
#define ROUNDS   15
#define HALF_MS  2

PROCEDURE Main()
   LOCAL cScreen := Replicate("A" + Chr(7), 80 * 25)

   RestScreen(0, 0, 24, 79, cScreen)
   OutStd("load average before: " + LoadAverage() + hb_eol())
   BenchRow("8a", 'COUNTSTR("a", "b") through the binding / a C HB_FUNC reading two strings', 1.25, ;
      {|n| CountStrLoop(n)}, {|n| TwoStringsLoop(n)})
   BenchRow("8b", "SET_ATTRI 25x80, " + '"W+/B"' + " through the binding / SAVESCREEN + RESTSCREEN", 1.1, ;
      {|n| SetAttriLoop(n, "W+/B")}, {|n| SaveRestLoop(n)})
   BenchRow("8c", "  split: SET_ATTRI 25x80, attribute 31 / SAVESCREEN + RESTSCREEN", 0, ;
      {|n| SetAttriLoop(n, 31)}, {|n| SaveRestLoop(n)})
   BenchRow("8d", '  split: COUNTSTR("a", "b") / an empty loop of the same count', 0, ;
      {|n| CountStrLoop(n)}, {|n| EmptyLoop(n)})
   // The split of 8a, each part against the same baseline: the VM's call of a C function, then
   // the binding's call with the one read of the parameters, then with COUNTSTR's reads and
   // its return made through the host_* operations, as a routine of anyone's makes them (COUNTSTR
   // itself reads the parameters of the one read in place).
   BenchRow("8e", '  split: an HB_FUNC doing nothing / a C HB_FUNC reading two strings', 0, ;
      {|n| NothingLoop(n)}, {|n| TwoStringsLoop(n)})
   BenchRow("8f", '  split: the binding calling a routine that reads nothing / the same', 0, ;
      {|n| BindLoop(n)}, {|n| TwoStringsLoop(n)})
   BenchRow("8g", "  split: the binding calling COUNTSTR's reads and return made via host_* / the same", 0, ;
      {|n| ReadsLoop(n)}, {|n| TwoStringsLoop(n)})
   OutStd(hb_eol() + "load average after: " + LoadAverage() + hb_eol())
RETURN

// The loops: each makes n calls, so that a half is timed without a block's call per iteration.
STATIC FUNCTION CountStrLoop(n)
   LOCAL i
   FOR i := 1 TO n
      COUNTSTR("a", "b")
   NEXT
RETURN NIL

STATIC FUNCTION TwoStringsLoop(n)
   LOCAL i
   FOR i := 1 TO n
      XBN_BENCH_TWO_STRINGS("a", "b")
   NEXT
RETURN NIL

STATIC FUNCTION NothingLoop(n)
   LOCAL i
   FOR i := 1 TO n
      XBN_BENCH_NOTHING("a", "b")
   NEXT
RETURN NIL

STATIC FUNCTION BindLoop(n)
   LOCAL i
   FOR i := 1 TO n
      XBN_BENCH_BIND("a", "b")
   NEXT
RETURN NIL

STATIC FUNCTION ReadsLoop(n)
   LOCAL i
   FOR i := 1 TO n
      XBN_BENCH_READS("a", "b")
   NEXT
RETURN NIL

STATIC FUNCTION LoadAverage()
   LOCAL cLoad := MemoRead("/proc/loadavg")
RETURN iif(Empty(cLoad), "unknown", Left(cLoad, RAt(" ", Left(cLoad, At("/", cLoad))) - 1))

STATIC FUNCTION EmptyLoop(n)
   LOCAL i
   FOR i := 1 TO n
   NEXT
RETURN NIL

STATIC FUNCTION SetAttriLoop(n, xColour)
   LOCAL i
   FOR i := 1 TO n
      SET_ATTRI(0, 0, 24, 79, xColour)
   NEXT
RETURN NIL

STATIC FUNCTION SaveRestLoop(n)
   LOCAL i
   FOR i := 1 TO n
      RestScreen(0, 0, 24, 79, SaveScreen(0, 0, 24, 79))
   NEXT
RETURN NIL

STATIC FUNCTION HalfTime(bHalf, n)
   LOCAL t := XBN_BENCH_NOW()
   Eval(bHalf, n)
RETURN XBN_BENCH_NOW() - t

// Calls enough that one half takes about HALF_MS.
STATIC FUNCTION Calibrate(bHalf)
   LOCAL n := 1, t
   DO WHILE .T.
      t := HalfTime(bHalf, n)
      IF t >= HALF_MS / 8000 .OR. n >= 2 ^ 30
         RETURN Max(1, Int(n * (HALF_MS / 1000) / Max(t, 0.000000001)))
      ENDIF
      n *= 8
   ENDDO
RETURN n

STATIC FUNCTION Median(a)
   LOCAL n := Len(a)
   ASort(a)
RETURN iif(n % 2 == 1, a[Int(n / 2) + 1], (a[n / 2] + a[n / 2 + 1]) / 2)

STATIC FUNCTION TimeText(s)
   IF s < 0.000001
      RETURN Str(s * 1000000000, 7, 1) + " ns"
   ENDIF
RETURN Str(s * 1000000, 7, 2) + " us"

STATIC PROCEDURE BenchRow(cKey, cLabel, nAim, bCase, bBase)
   LOCAL nCase := Calibrate(bCase), nBase := Calibrate(bBase)
   LOCAL aCase := {}, aBase := {}, aRatio := {}, r, s, b, nMid, cVerdict

   FOR r := 1 TO ROUNDS
      IF r % 2 == 1
         s := HalfTime(bCase, nCase) / nCase
         b := HalfTime(bBase, nBase) / nBase
      ELSE
         b := HalfTime(bBase, nBase) / nBase
         s := HalfTime(bCase, nCase) / nCase
      ENDIF
      AAdd(aCase, s)
      AAdd(aBase, b)
      AAdd(aRatio, s / b)
   NEXT
   nMid := Median(AClone(aRatio))
   ASort(aRatio)
   cVerdict := iif(nAim <= 0, "    ", iif(nMid <= nAim, "met ", "MISS"))
   OutStd("| " + PadR(cKey, 4) + " | " + PadR(cLabel, 84) + " | " + PadL(TimeText(Median(aCase)), 10) + ;
      " | " + PadL(TimeText(Median(aBase)), 10) + " | " + ;
      PadR(Str(nMid, 6, 2) + " [" + hb_ntos(Round(aRatio[1], 2)) + ", " + hb_ntos(Round(aRatio[ROUNDS], 2)) + "]", 22) + ;
      " | " + iif(nAim > 0, Str(nAim, 5, 2), Space(5)) + " | " + cVerdict + " |" + hb_eol())
RETURN

#pragma BEGINDUMP
#include <time.h>
#include <xbnative/host.h>

#include "hbapi.h"

/* The binding's runtime, as its routines' calls bind it. */
extern const HostRuntime xbn_hb_host;

static void reads_nothing(void) {}

/* COUNTSTR's reads and its return, without its scan. */
static void countstr_reads(void) {
    if (host_param_count() != 2 || !(host_param_type(1) & HOST_CHARACTER) ||
        !(host_param_type(2) & HOST_CHARACTER)) {
        host_return_logical(0);
        return;
    }
    const char* a = host_param_string(1);
    const size_t a_size = host_param_string_size(1);
    const char* b = host_param_string(2);
    host_return_int((int16_t)(a_size + host_param_string_size(2) + (a[0] == b[0])));
}

HB_FUNC(XBN_BENCH_NOTHING) {}

HB_FUNC(XBN_BENCH_BIND) {
    host_call(&xbn_hb_host, reads_nothing);
}

HB_FUNC(XBN_BENCH_READS) {
    host_call(&xbn_hb_host, countstr_reads);
}

/* The baseline of a call: a C function that reads two strings, as COUNTSTR does, and returns a
   number. */
HB_FUNC(XBN_BENCH_TWO_STRINGS) {
    if (hb_pcount() != 2 || !HB_ISCHAR(1) || !HB_ISCHAR(2)) {
        hb_retl(0);
        return;
    }
    const char* a = hb_parc(1);
    const char* b = hb_parc(2);
    hb_retni((int)(hb_parclen(1) + hb_parclen(2)) + (a[0] == b[0]));
}

/* Seconds on the monotonic clock. */
HB_FUNC(XBN_BENCH_NOW) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    hb_retnd((double)t.tv_sec + (double)t.tv_nsec / 1e9);
}
#pragma ENDDUMP
