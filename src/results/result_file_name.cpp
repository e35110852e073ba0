#include "results/result_file_name.h"
