// The checkout request records are the checkout's (checkout/shared/checkout_records.hpp); nothing is defined here.
#include "features/store_day/client/checkout_requests.hpp"
