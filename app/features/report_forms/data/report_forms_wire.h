#pragma once

#include "shared/api/structure_wire_mappers.h"
