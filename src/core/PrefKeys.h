/*
 * Gathers string keys as compile-time constants, so no object is needed.
 */
#pragma once

namespace lumi {

struct PrefKeys {
    static constexpr const char* CURRENCY = "coins";
    static constexpr const char* SAVE_VERSION_CODE = "save_version_code";
    static constexpr const char* CURRENT_LEVEL = "current_level";
};

}  // namespace lumi
