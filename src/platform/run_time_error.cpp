#include "platform/run_time_error.h"
