#include "datafiles/series.hpp"
