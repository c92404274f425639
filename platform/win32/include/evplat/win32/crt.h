// The few Microsoft C run-time extensions the engine calls.
#pragma once

#include <cstdarg>
#include <cstddef>

int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t n);
#define stricmp _stricmp
#define strnicmp _strnicmp
char* _strlwr(char* s);
char* _strupr(char* s);
// Windows results: the length written, or -1 when the text did not fit (the
// buffer is then full and not terminated); count 0 writes nothing.
int _snprintf(char* buffer, size_t count, const char* format, ...)
    __attribute__((format(printf, 3, 4)));
int _vsnprintf(char* buffer, size_t count, const char* format, va_list args);
char* _itoa(int value, char* buffer, int radix);
char* _i64toa(long long value, char* buffer, int radix);
char* _ui64toa(unsigned long long value, char* buffer, int radix);
long long _atoi64(const char* s);
