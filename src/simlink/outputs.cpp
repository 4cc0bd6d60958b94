#include "simlink/outputs.h"

SentOutputs last_sent{};
