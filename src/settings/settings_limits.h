#pragma once
// The settings file is the user's to edit: a list read from it is bounded, so a count like
// size=2147483647 or a thousand stray keys never drives a loop or an allocation.

namespace orvo {

inline constexpr int kMaxSettingsListEntries = 256;

}  // namespace orvo
