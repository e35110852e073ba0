#include "results/result_file.h"
