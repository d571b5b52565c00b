// The host's panel service table, reached through ImportTable.services.
// Only the named slots are called by any gauge; the others stay opaque.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/records.h"

#pragma pack(push, 4)

using ElementsService = std::uint32_t(GAUGE_CALL*)(ElementHeader* root);
using ElementsServiceWithArg = std::uint32_t(GAUGE_CALL*)(ElementHeader* root, std::uint32_t hostValue);
using MouseListInstallService = std::uint32_t(GAUGE_CALL*)(MouseRect* list, void* header, std::uint32_t image);
using MouseListService = std::uint32_t(GAUGE_CALL*)(MouseRect* list, void* header);
using KeyEventService = std::uint32_t(GAUGE_CALL*)(std::uint32_t keyEvent, std::uint32_t value);
using VariableService = std::uint32_t(GAUGE_CALL*)(ModuleVar* variable);

// Slots are found by position: each is 4 bytes, so slot n lies at 4n, and inserting or removing
// one would make calls through the later slots reach the wrong service.
struct PanelServices {
    // 24 slots of 4 bytes put the first named one at 0x60.
    void* slots0[24]{};
    ElementsService elementsQuery{};                // 0x60
    // Takes the host's value as well as the root; under stdcall the type has to match the service,
    // or the stack is left unbalanced.
    ElementsServiceWithArg elementsInstall{};       // 0x64
    ElementsService elementsInitialize{};           // 0x68
    ElementsService elementsUpdate{};               // 0x6c
    ElementsServiceWithArg elementsGenerate{};      // 0x70
    ElementsService elementsDraw{};                 // 0x74
    // Holds the place between draw and kill, so that kill stays slot 31 at 0x7c.
    void* slot30{};                                 // 0x78
    ElementsService elementsKill{};                 // 0x7c
    // Takes the header untyped, and an image word that the initialize and remove services do not
    // have.
    MouseListInstallService mouseListInstall{};     // 0x80
    MouseListService mouseListInitialize{};         // 0x84
    MouseListService mouseListRemove{};             // 0x88
    void* slot35{};                                 // 0x8c
    KeyEventService sendKeyEvent{};                 // 0x90
    void* slot37{};                                 // 0x94
    // Takes a ModuleVar rather than an element, so a variable outside the element tree can be
    // passed too.
    VariableService variableInitialize{};           // 0x98
    void* slot39{};                                 // 0x9c
    VariableService variableRefresh{};              // 0xa0
};

#pragma pack(pop)

static_assert(offsetof(PanelServices, elementsQuery) == 0x60);
static_assert(offsetof(PanelServices, elementsInstall) == 0x64);
static_assert(offsetof(PanelServices, elementsInitialize) == 0x68);
static_assert(offsetof(PanelServices, elementsUpdate) == 0x6c);
static_assert(offsetof(PanelServices, elementsGenerate) == 0x70);
static_assert(offsetof(PanelServices, elementsDraw) == 0x74);
static_assert(offsetof(PanelServices, elementsKill) == 0x7c);
static_assert(offsetof(PanelServices, mouseListInstall) == 0x80);
static_assert(offsetof(PanelServices, mouseListInitialize) == 0x84);
static_assert(offsetof(PanelServices, mouseListRemove) == 0x88);
static_assert(offsetof(PanelServices, sendKeyEvent) == 0x90);
static_assert(offsetof(PanelServices, variableInitialize) == 0x98);
static_assert(offsetof(PanelServices, variableRefresh) == 0xa0);
// 41 slots of 4 bytes: 0xa0 for the last named one plus its own 4.
static_assert(sizeof(PanelServices) == 0xa4);
