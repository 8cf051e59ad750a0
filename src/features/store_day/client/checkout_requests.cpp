// The checkout request records are the checkout's (checkout/shared/checkout_records.hpp); nothing is defined here.
#include "store_day_client/checkout_requests.hpp"
