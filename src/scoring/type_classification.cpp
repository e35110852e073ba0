#include "scoring/type_classification.h"
