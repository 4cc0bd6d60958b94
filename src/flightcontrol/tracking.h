#pragma once
// Distance and bearing from the aircraft to an entry of the target index.

// Metres from the aircraft to targets[target]; fills app->ownpos and app->targetpos.
double CalcDistanceToTarget(int target);
// The negated true bearing (rad) from the aircraft to targets[target], as CalcSphericalBearing.
double CalcBearingToTarget(int target);
