/*
 * Doubles an int; the caller keeps x within half of int's range, since signed overflow is
 * undefined.
 */
#include <vector>
int  twice( int x ){ return x*2; }
