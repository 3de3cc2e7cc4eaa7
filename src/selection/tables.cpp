#include "selection/tables.hpp"
