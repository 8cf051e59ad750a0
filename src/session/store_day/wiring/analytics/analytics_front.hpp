#pragma once

// The analytics front is shared by every feature of the running store that reports; it is declared with the
// store's cross-feature reads (spine/analytics_front.hpp). This header keeps its older name for its readers.

#include "session/store_day/spine/analytics_front.hpp"
