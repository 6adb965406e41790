/*
 * Names keys by consecutive numbers, which Input uses as array indices.
 */
#pragma once

namespace lumi::engine {

// Count must stay last: it gives Input's arrays their length.
enum class KeyCode { Escape, Return, Space, Backspace, Tab, UpArrow, DownArrow, LeftArrow, RightArrow, Mouse0, Count };

}  // namespace lumi::engine
