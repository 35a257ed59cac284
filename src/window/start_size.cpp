/*
 * Clamps each dimension separately; expandedTo comes last, so least outranks room.
 */
#include "start_size.h"

namespace norvique {

QSize fitted_start_size(QSize wanted, QSize room, QSize least) {
    return wanted.boundedTo(room).expandedTo(least);
}

} // namespace norvique
