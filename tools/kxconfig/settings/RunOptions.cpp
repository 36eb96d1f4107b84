#include "settings/RunOptions.h"

namespace kxconfig {

bool WritesJson(const RunOptions& options, bool terminal) {
    return options.output == OutputMode::Json || (options.output == OutputMode::Auto && !terminal);
}

}  // namespace kxconfig
