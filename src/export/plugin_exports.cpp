// The loadable library is the zonalis_plugin archive as a whole; create_pi and
// destroy_pi come from it. This unit only gives the shared library a source.
#include "zonalis_pi.h"
