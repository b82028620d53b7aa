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

/* Screen routines */
void SET_ATTRI(void);

#ifdef __cplusplus
}
#endif

#endif
