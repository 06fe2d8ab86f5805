/*
 * Declares the entry points that scripts reach by number for copying or combining images. They
 * share one signature: the call's arguments come in through a NativeArgs reference and an int32_t
 * goes back, so the compiler cannot notice when two of them are mixed up. The number beside a
 * declaration is what identifies the native, which makes the pairing of name and number the thing
 * to preserve when this list is edited.
 */
#pragma once
// Blit and pixel-library natives (333-350, 356-377, 390-401): one script
// object's image copied or combined into another's. Each is one surface
// operation; the natives find the two images and turn the trailing slots into
// a position, a size and rectangles, where 0xFFFF in a group's first slot
// leaves the group out (the whole source, position (0, 0), no clip). A
// missing image answers -1 and draws nothing, unless a native says otherwise.
#include <cstdint>

#include "script/natives/NativeArgs.h"

namespace pmk {

// Up to 350 the numbers run without a gap, and a Stretch form directly follows its plain form, as
// 334 follows 333 and 344 follows 343.
int32_t Native_Blt(NativeArgs& args);                           // 333
int32_t Native_BltStretch(NativeArgs& args);                    // 334
int32_t Native_BltMirror(NativeArgs& args);                     // 335
int32_t Native_BltMirrorStretch(NativeArgs& args);              // 336
int32_t Native_BltAlpha(NativeArgs& args);                      // 337
int32_t Native_BltAlphaStretch(NativeArgs& args);               // 338
int32_t Native_BltAlphaMirror(NativeArgs& args);                // 339
int32_t Native_BltAlphaMirrorStretch(NativeArgs& args);         // 340
int32_t Native_BltAlphaChannel(NativeArgs& args);               // 341
int32_t Native_BltAlphaChannelStretch(NativeArgs& args);        // 342
int32_t Native_BltAlphaChannelMirror(NativeArgs& args);         // 343
int32_t Native_BltAlphaChannelMirrorStretch(NativeArgs& args);  // 344
int32_t Native_BltRgbOnly(NativeArgs& args);                    // 345
int32_t Native_BltRgbOnlyStretch(NativeArgs& args);             // 346
int32_t Native_BltAlphaOnly(NativeArgs& args);                  // 347
int32_t Native_BltAlphaOnlyStretch(NativeArgs& args);           // 348
int32_t Native_BltFromItem(NativeArgs& args);                   // 349
int32_t Native_StretchBltFromItem(NativeArgs& args);            // 350
// The numbering jumps from 350 to 356 here, so a native's number cannot be found by counting
// declarations.
int32_t Native_BltColorMask(NativeArgs& args);                  // 356
int32_t Native_BltOpacity(NativeArgs& args);                    // 357
int32_t Native_BltOpacityStretch(NativeArgs& args);             // 358
int32_t Native_BltWeighted(NativeArgs& args);                   // 359
int32_t Native_BltWeightedStretch(NativeArgs& args);            // 360
int32_t Native_BltOp(NativeArgs& args);                         // 361
int32_t Native_BltOpStretch(NativeArgs& args);                  // 362
int32_t Native_BltAddOpacity(NativeArgs& args);                 // 363
int32_t Native_BltSubOpacity(NativeArgs& args);                 // 364
int32_t Native_BltAlphaOpacity(NativeArgs& args);               // 365
int32_t Native_BltAlphaOpacityStretch(NativeArgs& args);        // 366
int32_t Native_BltAlphaOver(NativeArgs& args);                  // 367
int32_t Native_BltAlphaOverStretch(NativeArgs& args);           // 368
// The Alpha form comes first in this pair, 369 before 370, while 371 and 372 or 376 and 377 have
// it second.
int32_t Native_BltRuleAlpha(NativeArgs& args);                  // 369
int32_t Native_BltRule(NativeArgs& args);                       // 370
int32_t Native_BltHBlur(NativeArgs& args);                      // 371
int32_t Native_BltHBlurAlpha(NativeArgs& args);                 // 372
int32_t Native_BltStretchSmooth(NativeArgs& args);              // 373
int32_t Native_BltToQuad(NativeArgs& args);                     // 374
int32_t Native_BltFromQuad(NativeArgs& args);                   // 375
int32_t Native_BltRotate(NativeArgs& args);                     // 376
int32_t Native_BltRotateAlpha(NativeArgs& args);                // 377
int32_t Native_PixelBlend(NativeArgs& args);                    // 390
// The number in these names is not the native number, and the distance between the two changes:
// PixelOp14 is 395 (381 more), PixelOp16 is 396 (380 more) and PixelOp26 is 401 (375 more). Look
// the number up here instead of computing it from the name.
int32_t Native_PixelOp10(NativeArgs& args);                     // 391
int32_t Native_PixelOp11(NativeArgs& args);                     // 392
int32_t Native_PixelOp12(NativeArgs& args);                     // 393
int32_t Native_PixelOp13(NativeArgs& args);                     // 394
int32_t Native_PixelOp14(NativeArgs& args);                     // 395
int32_t Native_PixelOp16(NativeArgs& args);                     // 396
int32_t Native_PixelOp21(NativeArgs& args);                     // 397
int32_t Native_PixelOp23(NativeArgs& args);                     // 398
int32_t Native_PixelOp24(NativeArgs& args);                     // 399
int32_t Native_PixelOp25(NativeArgs& args);                     // 400
int32_t Native_PixelOp26(NativeArgs& args);                     // 401

}  // namespace pmk
