#include "scoring/tally.h"
