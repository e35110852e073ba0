#include "platform/text_console.h"
