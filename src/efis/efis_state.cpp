#include "efis/efis_state.h"

QWidget* hEfisWindow = nullptr;
