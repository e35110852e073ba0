#include "questionnaire/test_screen.h"
