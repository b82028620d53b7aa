/* The routines the application calls by name. Each takes no native arguments: it reads its
   parameters and sets its result through the host_* operations. */
#ifndef XBNATIVE_ROUTINES_H
#define XBNATIVE_ROUTINES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Text routines */
void COUNTSTR(void);
void PARSESTR(void);

/* Mouse routines */
void ADM_SHOW(void);
void ADM_HIDE(void);
void ADM_MOVE(void);
void ADM_LIMIT(void);
void ADM_BUTTON(void);
void ADM_ROW(void);
void ADM_COLUMN(void);
void ADM_STATUS(void);
void ADM_ENABLE(void);

/* Screen image packing */
void SCRCOMP(void);
void SCRDECOMP(void);

/* Customer display */
void KIJELZO(void);

/* Screen colours */
void SET_ATTRI(void);

#ifdef __cplusplus
}
#endif

#endif
