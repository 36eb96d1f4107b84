#include "session/Results.h"

namespace kxconfig {

const char* VerdictName(Verdict verdict) {
    switch (verdict) {
        case Verdict::Applied: return "applied";
        case Verdict::Adapted: return "adapted";
        case Verdict::NotApplied: return "not applied";
        case Verdict::ChangedByOther: return "changed by another client";
    }
    return "";
}

}  // namespace kxconfig
