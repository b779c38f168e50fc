/*
 * Both known ids give the same title; any other gives a null string.
 */
#include "ui/StringTable.h"

#include "ui/DialogSeam.h"

QString LoadAppString(unsigned id)
{
    switch (id) {
    case res::IDS_DOC_TEMPLATE:
    case res::IDS_APP_TITLE:
        return kAppTitle;
    default:
        return QString();
    }
}
