/*
 * Hands the caller version 1.9.12 through three pointers, which must be non-null.
 */
#include "library/Varnetrix.h"

VARNETRIX_API int32_t VarnetrixVersionDLL(int32_t *major, int32_t *minor, int32_t *revision)
{
    *major = 1;
    *minor = 9;
    *revision = 12;
    return 0;
}
