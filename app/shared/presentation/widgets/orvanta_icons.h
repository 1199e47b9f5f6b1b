#pragma once

#include <QIcon>

// The few icons of the menu strips and the home screen's user line, drawn
// by the program itself: the
// desktop's icon theme may lack them and the emoji fonts are often missing,
// which left empty boxes. They scale to any size and draw the disabled
// mode in the disabled colour, so an entry's look follows its state.
namespace OrvantaIcons {

QIcon add();
QIcon remove();
QIcon edit();
// A person: head and shoulders.
QIcon person();

} // namespace OrvantaIcons
