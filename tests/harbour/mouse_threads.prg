* The mouse routines on the GT's mouse from worker threads while the main thread collects
* garbage, which stops every thread of the VM: the program ends only if no thread waits for a
* lock of the library's while the collection waits for it. The arguments: the worker count,
* and the calls each worker makes of each routine.
PROCEDURE Main(cWorkers, cCalls)
  LOCAL aThreads := {}, i, nWorkers := Val(cWorkers), nCollections := 0
  FOR i := 1 TO nWorkers
    AAdd(aThreads, hb_threadStart(@Worker(), Val(cCalls)))
  NEXT
  DO WHILE hb_threadWait(aThreads, 0, .T.) < nWorkers
    hb_gcAll(++nCollections % 2 == 0)
  ENDDO
  OutStd("workers", hb_ntos(nWorkers), "done", hb_eol())
RETURN

PROCEDURE Worker(nCalls)
  LOCAL j, aMouse := {0, 0, 0}
  FOR j := 1 TO nCalls
    ADM_ENABLE(.T.)
    ADM_STATUS(aMouse)
    ADM_ROW()
  NEXT
RETURN
