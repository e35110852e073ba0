#include "platform/random_number.h"
