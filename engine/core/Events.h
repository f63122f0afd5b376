#pragma once

// Every engine event class, for code that handles events of several families.
#include "engine/core/DeviceEvents.h"
#include "engine/core/Event.h"
#include "engine/core/InputEvents.h"
#include "engine/core/NodeEvents.h"
#include "engine/core/SoundEvents.h"
