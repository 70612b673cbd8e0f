/*
 * LSmDSMX - dynamic solidification model of a continuous slab caster.
 *
 * Public interface of the shared library. Usable from C (C11), C++ and from
 * foreign-function hosts (Python ctypes, C#, Delphi).
 *
 * Conventions
 *  - Every function returns a result code (0 = success) unless it is
 *    documented to return a value. The code of the last call is kept by the
 *    library; details go to the event log (SmDSMX01.log in the log folder).
 *  - Temperatures in degC, lengths in mm, casting speed in m/min, water flows
 *    in l/min, pressures in bar, time in s.
 *  - File names are zero-terminated UTF-16 strings.
 *  - Argument blocks are structs packed on 4-byte boundaries; their layout is
 *    the byte-offset table of the documentation.
 *  - Arrays handed out by address keep the dynamic-array memory image: a 32-bit
 *    reference count and a 32-bit element count immediately in front of the
 *    first element, the address pointing at the first element. On 64-bit
 *    builds the references held in outer arrays are pointer-sized.
 *  - The library is driven by one host thread at a time.
 */
#ifndef LSMDSMX_H
#define LSMDSMX_H

#include <stdint.h>

#if defined(_WIN32)
#  if defined(SM_BUILDING_LIBRARY)
#    define SM_API __declspec(dllexport)
#  else
#    define SM_API __declspec(dllimport)
#  endif
#  if !defined(_WIN64)
#    define SM_CALL __stdcall
#  else
#    define SM_CALL
#  endif
#else
#  define SM_API __attribute__((visibility("default")))
#  define SM_CALL
#endif

#ifdef __cplusplus
#  define SM_CHAR16 char16_t
extern "C" {
#else
#  define SM_CHAR16 uint16_t
#endif

/* Result codes (0 = success). */
enum SmResultCode {
  SM_OK = 0,
  SM_ERR_INIT = 1,             /* initialisation incomplete / object missing */
  SM_ERR_NOT_INITIALISED = 2,  /* library not initialised or storing failed */
  SM_ERR_DIRECTORY = 402,      /* log/temporary directory could not be set */
  SM_ERR_CREATE_OBJECTS = 403, /* exception while creating the model objects */
  SM_ERR_START_THREAD = 406,
  SM_ERR_STOP_THREAD = 407,
  SM_ERR_DONE_THREAD = 408,
  SM_ERR_TEMP_DIRECTORY = 419,
  SM_ERR_INDEX = 420
};

/* ---- Lifecycle ---------------------------------------------------------- */

/* Initialises the library. LogLevel 0..2 (others: 0), Strand 0..2 (others: 0,
 * warning W351), TCPportServer > 0 starts the HTTP data server on that port.
 * A second call re-creates everything (warning W350). */
SM_API int32_t SM_CALL SmInit(int32_t LogLevel, int32_t Strand, int32_t TCPportServer);

/* Releases every model object and writes the log footer. Always returns 0.
 * The calculation thread must have been ended first (SmStopThread,
 * SmDoneThread). */
SM_API int32_t SM_CALL SmDone(void);

/* Number of calculation steps done; wraps to 0 after 1 000 000. */
SM_API int32_t SM_CALL SmCounter(void);

#ifdef __cplusplus
}
#endif

#endif /* LSMDSMX_H */
