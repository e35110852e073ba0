#include "questionnaire/item_list.h"
