// The single-needle dials, one row per plug-in: engine speed, manifold pressure
// and cowl flap position. All turn the same needle picture about the plate point
// (131, 124); each plate picture is the gauge's own art.
#pragma once

#include <cstdint>
#include <span>

#include "frame/records.h"

struct DialMember {
    const char* name;
    std::uint32_t token;           // the variable the needle shows
    std::int32_t pivotX, pivotY;   // turning point inside the needle bitmap
    std::span<const NonlinearityPoint> scale;
};

// Revolutions per minute, rising clockwise.
constexpr NonlinearityPoint kEngineSpeedScale[] = {
    {.px = 219, .py = 92, .value = 500.0},
    {.px = 220, .py = 165, .value = 1000.0},
    {.px = 168, .py = 219, .value = 1500.0},
    {.px = 89, .py = 219, .value = 2000.0},
    {.px = 26, .py = 136, .value = 2700.0},
};

// The plate's 10, 30, 50 and 70 marks; one printed unit is a tenth of 707.328.
constexpr NonlinearityPoint kManifoldPressureScale[] = {
    {.px = 192, .py = 50, .value = 707.328},
    {.px = 206, .py = 192, .value = 2121.984},
    {.px = 59, .py = 199, .value = 3536.64},
    {.px = 56, .py = 55, .value = 4951.296},
};

// SHUT 0 to OPEN 1, clockwise over the top.
constexpr NonlinearityPoint kCowlFlapScale[] = {
    {.px = 38, .py = 144, .value = 0.0},
    {.px = 59, .py = 69, .value = 0.25},
    {.px = 128, .py = 35, .value = 0.5},
    {.px = 202, .py = 64, .value = 0.75},
    {.px = 216, .py = 160, .value = 1.0},
};

constexpr DialMember kDials[] = {
    {.name = "vorn_RPM_1", .token = 700, .pivotX = 36, .pivotY = 11, .scale = kEngineSpeedScale},
    {.name = "vorn_RPM_2", .token = 708, .pivotX = 36, .pivotY = 11, .scale = kEngineSpeedScale},
    {.name = "vorn_RPM_3", .token = 716, .pivotX = 36, .pivotY = 11, .scale = kEngineSpeedScale},
    {.name = "vorn_RPM_4", .token = 724, .pivotX = 36, .pivotY = 11, .scale = kEngineSpeedScale},
    {.name = "vorn_MP_1", .token = 391, .pivotX = 35, .pivotY = 9, .scale = kManifoldPressureScale},
    {.name = "vorn_MP_2", .token = 430, .pivotX = 35, .pivotY = 9, .scale = kManifoldPressureScale},
    {.name = "vorn_MP_3", .token = 469, .pivotX = 35, .pivotY = 9, .scale = kManifoldPressureScale},
    {.name = "vorn_MP_4", .token = 508, .pivotX = 35, .pivotY = 9, .scale = kManifoldPressureScale},
    {.name = "vorn_cowl_flap_pos", .token = 362, .pivotX = 36, .pivotY = 10, .scale = kCowlFlapScale},
};
