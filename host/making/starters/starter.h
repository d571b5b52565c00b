// What `panelhost new gauge` writes for one kind of gauge, modelled on one of
// this project's own designs: the source file holding the gauge's tables, its
// placeholder art and a scenario. The art is drawn from the same numbers the
// source is filled in with, so a needle at a value points at its mark and a
// click area lies on its picture.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/drawing/image.h"

namespace host::making::starters {

struct Bitmap {
    std::string id;  // the resource number as the source writes it, and the file's name: 0x100, 1005
    Image picture;
};

struct Starter {
    std::string_view kind;     // what --like names
    std::string_view summary;  // one line for the help: what it is and which design it follows
    std::string (*source)();   // the gauge's source file; the build gives it its name (GAUGE_NAME)
    std::vector<Bitmap> (*art)();
    std::string_view scenario;  // the scenario file; its pictures are named @NAME@-...
};

extern const Starter kDial, kFuel, kSwitch, kLever, kIcon, kRadio;

// `text` with every @KEY@ replaced by its value.
using Fields = std::vector<std::pair<std::string_view, std::string>>;
std::string fillIn(std::string_view text, const Fields& fields);

}  // namespace host::making::starters
