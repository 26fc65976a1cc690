/* A shared library for the external-call and extension tests: functions of
 * mixed argument kinds, one that returns no text, the callbacks' registration, and initialisation and
 * finalisation counters. */
#include <stdio.h>
#include <string.h>

static char g_text[256];
static int g_inits, g_finals;
static void* (*g_post)(int, int);
static int (*g_createMap)(int, ...);

double add3(double a, double b, double c) { return a + b + c; }

const char* greet(const char* name)
{
    snprintf(g_text, sizeof g_text, "hello %s", name != NULL ? name : "(null)");
    return g_text;
}

/* a + 10 * |s| + 100 * b + 1000 * |t|: each argument's place and kind shows. */
double mix(double a, const char* s, double b, const char* t)
{
    return a + 10.0 * (double)strlen(s) + 100.0 * b + 1000.0 * (double)strlen(t);
}

const char* join(const char* a, double n)
{
    snprintf(g_text, sizeof g_text, "%s:%g", a, n);
    return g_text;
}

double sum7(double a, double b, double c, double d, double e, double f, double g)
{
    return a + 2 * b + 3 * c + 4 * d + 5 * e + 6 * f + 7 * g;
}

double sum16(double a0, double a1, double a2, double a3, double a4, double a5, double a6, double a7, double a8,
             double a9, double a10, double a11, double a12, double a13, double a14, double a15)
{
    return a0 + a1 + a2 + a3 + a4 + a5 + a6 + a7 + a8 + a9 + a10 + a11 + a12 + a13 + a14 + a15 * 1000;
}

const char* nothing(void) { return NULL; }

void RegisterCallbacks(void* post, void* createMap, void* addReal, void* addString)
{
    (void)addReal;
    (void)addString;
    g_post = (void* (*)(int, int))post;
    g_createMap = (int (*)(int, ...))createMap;
}

/* Posts a map {"from": "library", "value": value} as an asynchronous event. */
double post_event(double subtype, double value)
{
    if (g_post == NULL || g_createMap == NULL)
        return -1;
    int map = g_createMap(2, "from", 0.0, "library", "value", value, (const char*)NULL);
    g_post(map, (int)subtype);
    return map;
}

double ext_init(void) { return ++g_inits; }
double ext_final(void) { return ++g_finals; }
double ext_counts(void) { return g_inits * 100 + g_finals; }
