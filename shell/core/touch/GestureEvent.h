// The record a touch window's gesture hook receives, and the meaning of its flag word. The recognizer
// (GestureRecognizer) fills it; the window answers a press with the gestures it wants recognised.
#pragma once

#include <windows.h>

#include <stdint.h>

namespace shell {

// Gesture bits (the low 16 bits of the flags). Answered to a press they are the gestures wanted; in
// later events they are what was recognised.
constexpr uint32_t kGestureTap = 0x1;
constexpr uint32_t kGestureDoubleTap = 0x2;
constexpr uint32_t kGestureLongPress = 0x4;    // held more than kLongPressMilliseconds before release
constexpr uint32_t kGestureTapAndHold = 0x8;   // answered by the platform's tap-and-hold recogniser
constexpr uint32_t kGestureSwipeRight = 0x10;  // the finger moves to larger x
constexpr uint32_t kGestureSwipeLeft = 0x20;   // ... to smaller x
constexpr uint32_t kGestureSwipeDown = 0x40;   // ... to larger y
constexpr uint32_t kGestureSwipeUp = 0x80;     // ... to smaller y
constexpr uint32_t kGestureRawDrag = 0x100;    // every move reported, no direction decided
constexpr uint32_t kGestureQuickDecide = 0x200; // decide the direction after 1 pixel, not 10 borders

constexpr uint32_t kGestureHorizontal = kGestureSwipeRight | kGestureSwipeLeft;
constexpr uint32_t kGestureVertical = kGestureSwipeDown | kGestureSwipeUp;
constexpr uint32_t kGestureSwipes = kGestureHorizontal | kGestureVertical;
constexpr uint32_t kGestureBits = 0xFFFF;

// Phase bits (the high bits of the flags): exactly one is set in every event.
constexpr uint32_t kGesturePress = 0x10000000;
constexpr uint32_t kGestureSwipeStart = 0x20000000; // together with the directions found
constexpr uint32_t kGestureMove = 0x40000000;       // together with the directions found, maybe none
constexpr uint32_t kGestureEnd = 0x80000000;        // alone, with one gesture bit, or with directions

// A release later than this after the press is a long press (when one is wanted).
constexpr DWORD kLongPressMilliseconds = 399;
// A tap is released at most this long after the press.
constexpr DWORD kTapMilliseconds = 199;
// How long a released tap waits for a second press when a double tap is wanted.
constexpr DWORD kDoubleTapWaitMilliseconds = 200;
// A tap stays within this many border widths of the press on both axes; a swipe decides its
// direction after moving further than this.
constexpr int kTapToleranceBorders = 10;

// All coordinates are client coordinates of the window; times are tick counts in milliseconds.
struct GestureEvent {
    POINT start;    // where the finger went down; the current point once a swipe has started
    POINT previous; // the point of the previous event
    POINT current;  // the point of this event
    DWORD pressTime;
    uint32_t flags; // one phase bit | gesture bits
};

constexpr uint32_t GesturePhase(uint32_t flags) { return flags & ~kGestureBits; }

} // namespace shell
