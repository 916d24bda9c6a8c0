// Placeholder until the host library lands.
#include "plotara/plugin.h"
