/* The version of the library's C interface. C99; usable from C++.

   A minor version adds to the interface and keeps what was there: a runtime compiled against
   an older minor version keeps working, its HostRuntime and PortBackend shorter by the
   operations added since, which take their defaults (the size field at the head of each tells
   the library how far a table goes). A major version may change what was there. */
#ifndef XBNATIVE_VERSION_H
#define XBNATIVE_VERSION_H

#define XBNATIVE_VERSION_MAJOR 0
#define XBNATIVE_VERSION_MINOR 4
#define XBNATIVE_VERSION_PATCH 0
/* One number to compare: 10000 x major + 100 x minor + patch (0.4.0 is 400). */
#define XBNATIVE_VERSION_NUMBER \
    (XBNATIVE_VERSION_MAJOR * 10000 + XBNATIVE_VERSION_MINOR * 100 + XBNATIVE_VERSION_PATCH)

#ifdef __cplusplus
extern "C" {
#endif

/* XBNATIVE_VERSION_NUMBER of the library linked, which may be newer than the headers a
   program was compiled with. */
long xbnative_version(void);

#ifdef __cplusplus
}
#endif

#endif
