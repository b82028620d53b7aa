* The binding's port functions by name at run time, in a program that names neither of them;
* XBN_BAUD read from the environment; a port error under the runtime's default handler.
PROCEDURE Main(cHow)
  LOCAL oError
  IF cHow == "default"
    KIJELZO(5, 2)   // XBN_COM2 names a device that is not there
    RETURN
  ENDIF
  ErrorBlock({|e| Break(e)})
  IF cHow == "baud"
    BEGIN SEQUENCE
      KIJELZO(5, 2)
      OutStd("taken" + hb_eol())
    RECOVER USING oError
      OutStd(oError:description + hb_eol())
    END SEQUENCE
    RETURN
  ENDIF
  KIJELZO(1234, 2)
  OutStd(hb_StrToHex(hb_ExecFromArray("SIM_" + "SENT", {2})) + hb_eol())
  OutStd(hb_ValToStr(&("XBN_" + "PORT")(1, "")) + hb_eol())
  BEGIN SEQUENCE
    hb_ExecFromArray("XBN_" + "PORT", {2, "/nonexistent/xbn-tty"})
  RECOVER USING oError
    OutStd(oError:subSystem + "/" + hb_ntos(oError:subCode) + " " + oError:description + hb_eol())
  END SEQUENCE
RETURN
