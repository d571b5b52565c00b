// The sample panel configuration of a bundle: one window section placing every
// gauge as on the sample panel, in the simulator's own line form
// gaugeNN=<library name>!<gauge name>, x, y, width, height.
#pragma once

#include <string>

#include "host/panel/panel_layout.h"

namespace host {

std::string panelConfig(const PanelLayout& layout);

}  // namespace host
