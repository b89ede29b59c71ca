// Where the account keeps its UI lock phrases.
#pragma once

#include <string>

namespace station {

// ${XDG_CONFIG_HOME:-~/.config}/batchline/ui_lock_phrases
std::string lockPhrasesPath();

}  // namespace station
