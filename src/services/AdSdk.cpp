#include "services/AdSdk.h"

namespace pillars {

AdRequestBuilder& AdRequestBuilder::addTestDevice(std::string id) {
    request_.testDevices.push_back(std::move(id));
    return *this;
}

AdRequestBuilder& AdRequestBuilder::addKeyword(std::string keyword) {
    request_.keywords.push_back(std::move(keyword));
    return *this;
}

AdRequestBuilder& AdRequestBuilder::setGender(int gender) {
    request_.gender = gender;
    return *this;
}

AdRequestBuilder& AdRequestBuilder::setBirthday(AdDate date) {
    request_.birthday = date;
    return *this;
}

AdRequestBuilder& AdRequestBuilder::tagForChildDirectedTreatment(bool childDirected) {
    request_.childDirected = childDirected;
    return *this;
}

AdRequestBuilder& AdRequestBuilder::addExtra(std::string key, std::string value) {
    request_.extras[std::move(key)] = std::move(value);
    return *this;
}

}  // namespace pillars
