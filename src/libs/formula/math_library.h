/* Formula evaluator of the program: a shared library with a plain C interface.
 *
 * Two kinds of callers use it:
 *  - the formula paint mode prepares one indexed formula or three channel
 *    formulas (RGB or HSB) per stroke and evaluates them per pixel with fixed
 *    integer variables;
 *  - the per-channel blend modes prepare a formula over variables that live in
 *    the caller's memory and evaluate it repeatedly after rewriting the values.
 *
 * Errors never escape as exceptions: they are kept as a text that getError
 * returns until resetError (or initialize) clears it. Not thread-safe: all
 * calls come from the user-interface thread.
 */
#ifndef TESSARY_MATH_LIBRARY_H
#define TESSARY_MATH_LIBRARY_H

#include <stdint.h>

#if defined(__GNUC__)
#define TESSARY_MATH_API __attribute__((visibility("default")))
#else
#define TESSARY_MATH_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* A variable of a dynamic formula: 40 bytes, name NUL-padded, then the value. */
typedef struct TMathVariable {
    char name[32];
    double value;
} TMathVariable;

/* Channel numbers of prepareRgb/calculateRgb (0 red, 1 green, 2 blue) and
 * prepareHsb/calculateHsb (0 hue, 1 saturation, 2 brightness). */
enum { MATH_CHANNEL_COUNT = 3 };

/* Forgets every prepared formula and clears the error. */
TESSARY_MATH_API void initialize(void);

/* Indexed formula over a, b, x, y, wi, he, bx, by, bwi, bhe, gs, ge, fg, bg. */
TESSARY_MATH_API void prepareIndexed(const char* formula);

/* Channel formula over a, b, ar, ag, ab, br, bg, bb, x, y, wi, he, bx, by,
 * bwi, bhe, gs, ge, fgr, fgg, fgb, bgr, bgg, bgb. */
TESSARY_MATH_API void prepareRgb(int32_t channel, const char* formula);

/* Channel formula over a, b, ah, as, ab, bh, bs, bb, x, y, wi, he, bx, by,
 * bwi, bhe, gs, ge, fgh, fgs, fgb, bgh, bgs, bgb. */
TESSARY_MATH_API void prepareHsb(int32_t channel, const char* formula);

/* Formula over count caller-owned variable records. The records must stay at
 * the same address for every later calculateDynamicFloat. Clears the error
 * first, so getError then speaks of this formula only. Non-zero on success. */
TESSARY_MATH_API uint8_t prepareDynamicFloat(const char* formula, const TMathVariable* variables, int32_t count);

/* Results are rounded half away from zero; a failed calculation gives 0 and
 * leaves its message for getError. */
TESSARY_MATH_API int32_t calculateIndexed(int32_t a, int32_t b, int32_t x, int32_t y, int32_t wi, int32_t he,
                                          int32_t bx, int32_t by, int32_t bwi, int32_t bhe, int32_t gs, int32_t ge,
                                          int32_t foreground, int32_t background);

TESSARY_MATH_API int32_t calculateRgb(int32_t channel, int32_t a, int32_t b,
                                      int32_t aRed, int32_t aGreen, int32_t aBlue,
                                      int32_t bRed, int32_t bGreen, int32_t bBlue,
                                      int32_t x, int32_t y, int32_t wi, int32_t he,
                                      int32_t bx, int32_t by, int32_t bwi, int32_t bhe, int32_t gs, int32_t ge,
                                      int32_t fgRed, int32_t fgGreen, int32_t fgBlue,
                                      int32_t bgRed, int32_t bgGreen, int32_t bgBlue);

TESSARY_MATH_API int32_t calculateHsb(int32_t channel, int32_t a, int32_t b,
                                      int32_t aHue, int32_t aSaturation, int32_t aBrightness,
                                      int32_t bHue, int32_t bSaturation, int32_t bBrightness,
                                      int32_t x, int32_t y, int32_t wi, int32_t he,
                                      int32_t bx, int32_t by, int32_t bwi, int32_t bhe, int32_t gs, int32_t ge,
                                      int32_t fgHue, int32_t fgSaturation, int32_t fgBrightness,
                                      int32_t bgHue, int32_t bgSaturation, int32_t bgBrightness);

/* Evaluates the most recently prepared dynamic formula with the values that
 * stand in its records now. NaN when the calculation fails. */
TESSARY_MATH_API double calculateDynamicFloat(void);

/* The last error text, "" when there is none. Valid until the next call. */
TESSARY_MATH_API const char* getError(void);

TESSARY_MATH_API void resetError(void);

#ifdef __cplusplus
}
#endif

#endif
