// The records the three radio gauges build alike: the root slot, the shared
// failure list, the element shapes and the cursors of their mouse areas.
#pragma once

#include <cstdint>

#include "frame/module.h"

// The radio modules follow the root pointer with a zero word.
template <auto& element>
inline constinit ElementHeader* radioRootSlot[2] = {&element.header, nullptr};

// One list per module, shared by every element except the static images.
inline constinit FailureRecord radioFailures[] = {
    {.failureKey = 2, .failureAction = 0},
    {.failureKey = 9, .failureAction = 0},
    {.failureKey = 13, .failureAction = 0},
    {.failureKey = 1, .failureAction = 3},
    {},
};

// Static images carry no failure list.
constexpr StaticImageElement610 radioStatic(GaugeHeader610& gauge, std::uint32_t imageFlags, std::uint32_t bitmapId,
                                            std::int32_t x, std::int32_t y, ElementHeader** children = nullptr) {
    return {.header = {.kind = kStaticImage, .bitmapId = bitmapId, .posX = x, .posY = y, .gauge = &gauge,
                       .children = children, .imageFlags = imageFlags}};
}

// One axis of a strip: its variable, its callback and the top of its range
// (every range starts at 0).
struct StripAxis {
    std::uint32_t token;
    ElementCallback610 callback;
    double max;
};

constexpr MovingImageElement610 radioStrip(GaugeHeader610& gauge, std::uint32_t imageFlags, std::uint32_t bitmapId,
                                           std::int32_t x, std::int32_t y, StripAxis xAxis, StripAxis yAxis) {
    return {.header = {.kind = kMovingImage, .bitmapId = bitmapId, .posX = x, .posY = y, .gauge = &gauge,
                       .failures = radioFailures, .imageFlags = imageFlags},
            .xVar = {.token = xAxis.token},
            .xCallback = xAxis.callback,
            .xMax = xAxis.max,
            .yVar = {.token = yAxis.token},
            .yCallback = yAxis.callback,
            .yMax = yAxis.max};
}

// Every radio icon has two pictures, bitmapId and bitmapId + 3.
constexpr IconElement610 radioIcon(GaugeHeader610& gauge, std::uint32_t imageFlags, std::uint32_t bitmapId,
                                   std::int32_t x, std::int32_t y, std::uint32_t token,
                                   ElementCallback610 callback) {
    return {.header = {.kind = kIcon, .bitmapId = bitmapId, .posX = x, .posY = y, .gauge = &gauge,
                       .failures = radioFailures, .imageFlags = imageFlags},
            .variable = {.token = token},
            .updateCallback = callback,
            .iconMode = 0,
            .frameCount = 2};
}

// Cursors of the child areas.
constexpr std::int32_t kIncrementCursor = 1;  // also the transponder's single knob areas
constexpr std::int32_t kDecrementCursor = 2;
constexpr std::int32_t kLeverCursor = 5;
