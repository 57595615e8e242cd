#pragma once

#include <string>

#include "game/vehicle/CarLinks.h"

namespace engine {
class GameObject;
}

// The car's figures beside it in the garage: engine, brakes, steering and hit points, with a
// bar of four segments for the bought engine, brake and handling levels. In the car shop it
// shows the stock figures of the car being browsed, with empty bars. It sits on the "CarSpecs"
// object and writes the panel's elements, which it finds by name below itself.
class carSpecsScript : public CarSpecsLink {
  public:
    // Figures of a car standing in the garage, after it has applied its tuning.
    void UpdateSpecs(engine::GameObject& car) override;
    // Figures of shop car number index, counted from 1, before tuning: its stock engine, brakes
    // and steering, and its hit points with the bumpers and body parts stored for it, which is
    // what the garage shows for the same car. Any other number shows zeros.
    void CarShopSpecs(int index);

  private:
    void SetFigure(const char* name, const std::string& text);
    // Fills segments 1..level of one row and hollows the rest.
    void SetBar(const char* row, int level);
};

// A figure in shortest general form: up to seven significant digits, no thousands separator,
// a point as the decimal separator whatever the device's locale.
std::string PanelFigure(double value);
// To the nearest whole number, a half going to the even neighbour.
double RoundHalfEven(double value);
