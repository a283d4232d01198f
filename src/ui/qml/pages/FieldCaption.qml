// A caption above a form control ("Authentication Method", "Private Key").
import QtQuick
import Velnor.Widgets

Text {
    color: Theme.secondaryText
    font.family: Theme.fontFamily
    font.pixelSize: Theme.fontBody
    font.weight: Font.Medium
    elide: Text.ElideRight
}
